#pragma once
#include <charconv>
#include <system_error>

// Decimal text of floating-point numbers, as std::to_chars and std::from_chars make and read it:
// the shortest text that reads back as exactly the same number, and exact reading. Every edition
// writes and reads its numbers through these, so that a file reads the same wherever it was made.
// Where the C++ library has no floating-point to_chars/from_chars (the browser edition's), the
// same results come from the C library's correctly rounded printf and strtod.
namespace real_chars {

// The shortest text of `v` ("0.1", "1e+300", "-0", "inf"), fixed or scientific, whichever is
// shorter (fixed on a tie).
std::to_chars_result to_chars(char* first, char* last, double v);

// Reads a number at `first` (no leading blank or '+'): "-12.5", "1e-7", "inf", "nan"; with
// `fixed`, no exponent. `v` is unchanged unless the result's ec is empty.
std::from_chars_result from_chars(const char* first, const char* last, double& v,
                                  std::chars_format format = std::chars_format::general);

// The same from the C library alone, whatever the C++ library has (the desktop's tests hold them
// to the C++ library's results).
std::to_chars_result to_chars_from_printf(char* first, char* last, double v);
std::from_chars_result from_chars_from_strtod(const char* first, const char* last, double& v,
                                              std::chars_format format);

}  // namespace real_chars
