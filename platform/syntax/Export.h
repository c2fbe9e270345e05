// The export mark of libvx_syntax: the library is built with its symbols hidden by default, and
// what its users reach (classes, functions, the type information of the classes they catch or cast)
// carries this mark.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VX_SYNTAX_API __attribute__((visibility("default")))
#else
#define VX_SYNTAX_API
#endif
