// Placeholder unit until the zelt stand-in has sources.
