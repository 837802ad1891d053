/*
 * Keeps the location of the running step in one file-local integer, which raise_error puts into
 * every RuntimeError it throws. It also maps an errno value to the program's numbered errors,
 * telling a missing file from a missing folder only for ENOENT.
 */
#include <cerrno>

#include "platform/files.h"

namespace plat {

namespace {
int g_location = 0;
}

void set_error_location(int location) { g_location = location; }
int error_location() { return g_location; }

void raise_error(int code) { throw RuntimeError(code, g_location); }

int error_code_from_errno(int e, bool parent_missing) {
    switch (e) {
        case ENOENT: return parent_missing ? err::PathNotFound : err::FileNotFound;
        case ENOTDIR: return err::PathNotFound;
        case EACCES: case EPERM: case EROFS: case EBUSY: case ETXTBSY: return err::PermissionDenied;
        case ENAMETOOLONG: case EINVAL: return err::BadFileName;
        case ENOSPC: case EDQUOT: return err::DiskFull;
        case ENODEV: case ENXIO: return err::DeviceUnavailable;
        case EISDIR: return err::PathFileAccess;
        default: return err::PathFileAccess;
    }
}

}  // namespace plat
