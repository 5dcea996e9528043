// The DLL entry routine.
