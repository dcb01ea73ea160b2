// The simulator reports this in its READY line so tests can tell which build answered.
extern const char *const kSimVersion = "1";
