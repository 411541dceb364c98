# Resource compilation: resources/<program>.rdef (our readable text form) is
# turned into a C++ source that the program links, by the resource compiler
# built from dev/../platform/app/tools. Filled in by the application kit.
