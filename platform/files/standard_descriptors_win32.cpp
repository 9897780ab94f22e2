/*
 * Finds the handle behind a descriptor, through the standard handles for 0 to 2 and the C
 * runtime's table otherwise, and duplicates it with the same access.
 */
#include "standard_descriptors.h"

#include <io.h>
#include <windows.h>

namespace tessary {

NativeFile DuplicateInheritedFile(int descriptor) {
    static const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    const HANDLE inherited = descriptor >= 0 && descriptor <= 2 ? ::GetStdHandle(standard[descriptor])
                                                                : reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    // GetStdHandle gives null, without setting an error, when the process has no such stream, so
    // one is set for LastSystemError().
    if (inherited == INVALID_HANDLE_VALUE || inherited == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return kNoFile;
    }
    HANDLE own = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), inherited, ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return kNoFile;
    return own;
}

}  // namespace tessary
