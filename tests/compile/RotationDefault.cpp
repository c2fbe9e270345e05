// BlockView's rotation default as the metamodel's table states it: compiled with ROTATION_DEFAULT
// set to the value the test expects the table (or an edited copy of it) to give.
#include "elements/BlockView.h"

static_assert(dravik::lang::view::BlockViewImpl::default_Rotation == ROTATION_DEFAULT,
              "default_Rotation is not the table's default");
