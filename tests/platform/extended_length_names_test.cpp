#include "extended_length_names.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(ExtendedLengthForm, PrefixesDrivesAndSharesAndLeavesTheRest) {
    const struct {
        const wchar_t* full;
        const wchar_t* expected;
    } table[] = {
        {L"C:\\renders\\shot.psd", L"\\\\?\\C:\\renders\\shot.psd"},
        {L"d:\\x", L"\\\\?\\d:\\x"},
        {L"\\\\server\\share\\renders\\shot.psd", L"\\\\?\\UNC\\server\\share\\renders\\shot.psd"},
        {L"\\\\?\\C:\\already\\prefixed.psd", L"\\\\?\\C:\\already\\prefixed.psd"},
        {L"\\\\?\\UNC\\server\\share\\x.psd", L"\\\\?\\UNC\\server\\share\\x.psd"},
        {L"\\\\.\\pipe\\layers", L"\\\\.\\pipe\\layers"},  // a device is no file name
        {L"relative\\x.psd", L"relative\\x.psd"},            // not made absolute: left alone
        {L"C:x.psd", L"C:x.psd"},
    };
    for (const auto& row : table) EXPECT_EQ(ExtendedLengthForm(row.full), row.expected);
}

}  // namespace
}  // namespace tessary
