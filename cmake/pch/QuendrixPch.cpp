// Only here to carry the precompiled header the other targets reuse.
