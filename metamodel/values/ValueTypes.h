// The four value types of the metamodel: geometry::Point2D, Size, Rect2D and style::Color.
#pragma once

#include "metamodel/values/Color.h"
#include "metamodel/values/Point2D.h"
#include "metamodel/values/Rect2D.h"
#include "metamodel/values/Size.h"
