// Load, unload and thread-end hooks of the shared library.
