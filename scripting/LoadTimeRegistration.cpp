// What loading the library does: the registrars of the value marshalers, constructed by the
// loader before every other initialiser of the library. The geometry registrar's first request
// of the package singleton builds and registers the whole metamodel. Their exit handlers take the
// marshalers back when the library is unloaded: Color first, then Point2D, Rect2D and Size.
#include "scripting/internal/ScriptingPackages.h"

namespace {

// Has nothing to register; kept so that the registrars stand in their usual order.
struct EmptyRegistrar {};

struct GeometryRegistrar {
  GeometryRegistrar() { qi::registerGeometryMarshalers(); }
  ~GeometryRegistrar() { qi::unregisterGeometryMarshalers(); }
};

struct ColorRegistrar {
  ColorRegistrar() { qi::registerColorMarshaler(); }
  ~ColorRegistrar() { qi::unregisterColorMarshaler(); }
};

EmptyRegistrar const emptyRegistrar;
GeometryRegistrar const geometryRegistrar;
ColorRegistrar const colorRegistrar;

}  // namespace
