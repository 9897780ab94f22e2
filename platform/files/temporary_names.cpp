/*
 * Builds names from a generator that each thread seeds once, so concurrent callers need no lock.
 */
#include "temporary_names.h"

#include <random>

namespace tessary {

std::string TemporaryFileName() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(8, ' ');
    // The - 1 leaves out the terminating NUL.
    for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
    return ".tessary-" + suffix + ".tmp";
}

}  // namespace tessary
