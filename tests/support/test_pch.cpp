// The object that carries the precompiled GoogleTest headers every test binary reuses.
