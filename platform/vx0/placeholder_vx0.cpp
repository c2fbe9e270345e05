// Placeholder unit until the vx0 stand-in has sources.
