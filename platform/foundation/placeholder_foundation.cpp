// Placeholder unit until the foundation stand-in has sources.
