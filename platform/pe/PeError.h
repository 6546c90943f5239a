#pragma once
// Errors of the PE and version-block readers. Every failure to make sense of a file
// is one of these; the readers never read outside the bytes they were given.

#include "error/Error.h"

#include <stdexcept>
#include <string>

namespace sa::pe {

class Error : public sa::Error {
public:
    using sa::Error::Error;
};

// The file could not be opened or read.
class FileError : public Error {
public:
    using Error::Error;
};

// The bytes are not an image of the expected kind (no "MZ"/"PE" or ELF header).
class NotAnImage : public Error {
public:
    using Error::Error;
};

// The image or block claims more bytes than it has, or its structure is broken.
class Malformed : public Error {
public:
    using Error::Error;
};

// The image holds more than the reader keeps (resources beyond its limit), or reading
// it needs more memory than can be had.
class TooLarge : public Error {
public:
    using Error::Error;
};

}  // namespace sa::pe
