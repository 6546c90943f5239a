#pragma once
// Whether a file lies on a file system whose every write is made by this machine's
// kernel (ext4, XFS, Btrfs, tmpfs, F2FS, overlayfs, ZFS), so that what one process
// writes is what every other process of the machine reads next, from one page cache.
// Network and shared-folder file systems (NFS, SMB, FUSE, 9p) are not: there a client
// may answer from its own cache until a lock, an open or a close makes it look again.

#include <linux/magic.h>
#include <sys/statfs.h>

namespace sa::erpfiles {

inline bool localFileSystemType(long type) {
    switch (static_cast<unsigned long>(type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case 0x2FC12FC1:  // ZFS
            return true;
        default:
            return false;
    }
}

// False also when the file system cannot be asked.
inline bool onLocalFileSystem(int fd) {
    struct statfs fs {};
    return fd >= 0 && ::fstatfs(fd, &fs) == 0 && localFileSystemType(fs.f_type);
}

}  // namespace sa::erpfiles
