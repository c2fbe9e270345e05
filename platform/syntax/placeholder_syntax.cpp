// Placeholder unit until the syntax stand-in has sources.
