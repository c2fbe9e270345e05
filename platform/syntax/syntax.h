// Umbrella header of the syntax model.
#pragma once

#include "platform/syntax/MetaPackageDravik_lang_syntax.h"
#include "platform/syntax/SyntaxElements.h"
