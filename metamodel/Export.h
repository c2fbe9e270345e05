// The export mark of libjxdravik_lang_view, for all its layers (metamodel to scripting): the
// library is built with its symbols hidden by default, and what its users reach (classes,
// functions, the type information of the classes they catch or cast) carries this mark.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define DRAVIK_VIEW_API __attribute__((visibility("default")))
#else
#define DRAVIK_VIEW_API
#endif
