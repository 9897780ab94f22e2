/*
 * The copy closes on exec; fcntl's failure value, -1, equals kNoFile.
 */
#include "standard_descriptors.h"

#include <fcntl.h>

namespace tessary {

NativeFile DuplicateInheritedFile(int descriptor) { return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

}  // namespace tessary
