#pragma once
// TUSRControl: an exclusive lock for operations that only one station of an
// installation may run at a time (lock 1: ErpSync's synchronisation run; lock 2:
// StoreAdmin's file control). The lock file is PathName + FileName + Id + ".ctl" in a
// shared folder, by default the program folder ("USRControl2.ctl").
//
// The holder keeps the file open with an OFD write lock on it; another object, in
// this or another process or station, fails to take it. The kernel drops the lock
// when the holder's process ends however it ends, so a file left by a crashed holder
// never blocks the next Lock. Unlock deletes the file while still holding the lock and
// only then closes it, and Lock checks that the file it locked is still the one of
// that name; so a Lock racing with an Unlock can never hold a deleted file while a
// third object holds a new one.
//
// Failures are reported through the four events and the Boolean results only.

#include <QObject>
#include <QString>
#include <functional>
#include "win/UniqueFd.h"

namespace sa::storeadmin {

class TUSRControl : public QObject {
public:
    using Event = std::function<void(TUSRControl& sender)>;

    explicit TUSRControl(QObject* owner = nullptr);
    ~TUSRControl() override;

    int Id() const { return m_id; }
    // Negative values become 0.
    void SetId(int id);
    const QString& FileName() const { return m_fileName; }
    // Empty becomes "USRControl".
    void SetFileName(const QString& name);
    const QString& PathName() const { return m_pathName; }
    // Empty becomes the program folder; a trailing "/" is added when missing.
    void SetPathName(const QString& path);

    // PathName + FileName + Id + ".ctl".
    const QString& UserFile() const { return m_userFile; }
    // PathName + FileName + "*.ctl": every lock file of the stem.
    const QString& CountUsers() const { return m_countUsers; }
    // The descriptor of the held lock file; -1 when not held.
    int USRHandler() const { return m_fd.get(); }

    // Takes the lock; false when another holder has it, when this one holds it
    // already, or when the file cannot be made.
    bool Lock();
    // Releases it and deletes the file; false when not held (OnNoFileLock) or the
    // file could not be deleted (OnNoFileUnlock).
    bool Unlock();

    Event OnNoFileControl;  // the lock file could not be created
    Event OnNoFileAccess;   // the lock file could not be opened exclusively
    Event OnNoFileLock;     // release asked while not held
    Event OnNoFileUnlock;   // the lock file could not be deleted at release

private:
    void rebuild();
    void fire(const Event& event);

    int m_id = 0;
    QString m_fileName;
    QString m_pathName;
    QString m_userFile;
    QString m_countUsers;
    sa::win::UniqueFd m_fd;  // the locked file while it is held
};

}  // namespace sa::storeadmin
