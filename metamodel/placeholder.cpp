// Placeholder unit until the library has sources.
