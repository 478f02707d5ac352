// The precompiled test framework headers are made with the flags of this empty source.
