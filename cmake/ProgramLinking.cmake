# huemark_link_program(<target>): how every program of ours is linked.
#
# - The C++ runtime (libstdc++, and libgcc for unwinding) is linked into the
#   program, not loaded as a shared library. Loading libstdc++.so meant some
#   1,700 symbol lookups and relocations of its own and about 1 MB of its
#   pages in every process, the largest single cost of a pop-up's start; the
#   linker takes only the parts a program uses. Most of what a program uses
#   of the C++ library is templates compiled into it anyway. The sanitizer
#   builds keep the shared runtime, which their own runtimes expect.
# - Relative relocations are packed (DT_RELR, glibc 2.36): the loader reads
#   a few hundred bytes instead of some 35 KB of relocation entries.
#
# The font module keeps the shared C++ runtime (it is loaded only when a
# text is not in the start-up cache); nothing crosses between the two but
# plain data and calls through the FontShaper interface, and both allocate
# with the C library's malloc.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" HUEMARK_LINKER_PACKS_RELOCS)

function(huemark_link_program target)
	if(HUEMARK_SANITIZE STREQUAL "" AND NOT HUEMARK_FUZZ)
		target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
	endif()
	if(HUEMARK_LINKER_PACKS_RELOCS)
		target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
	endif()
endfunction()
