// The program-wide objects, built here in one translation unit so that their order is the one
// written below; they are destroyed in the reverse order after the entry point returns.
// Each subsystem's objects join as the subsystem is built.
