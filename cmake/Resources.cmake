# Resource compilation: a program's resources live in a readable text file
# (resources/<program>.rdef, format described in platform/app/tools/
# rescomp.cpp). The resource compiler, built here for the build host, turns
# it into a C++ source that defines the program's resource table, and that
# source is compiled into the executable itself: BApplication reads it back
# through platform::own_resources().
#
#   huemark_add_resources(<executable target> <file.rdef>)
#
# Add the resources to the executable, not to a static library: an object
# in an archive that nothing references would be left out by the linker.

add_executable(huemark_rescomp ${CMAKE_CURRENT_LIST_DIR}/../platform/app/tools/rescomp.cpp)
target_compile_options(huemark_rescomp PRIVATE -Wall -Wextra $<$<BOOL:${HUEMARK_WERROR}>:-Werror>)

function(huemark_add_resources target rdef)
	get_filename_component(rdef_path ${rdef} ABSOLUTE)
	get_target_property(kind ${target} TYPE)
	if(NOT kind STREQUAL "EXECUTABLE")
		message(FATAL_ERROR "huemark_add_resources: ${target} is not an executable")
	endif()
	set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
	add_custom_command(OUTPUT ${generated}
		COMMAND huemark_rescomp ${rdef_path} ${generated}
		DEPENDS ${rdef_path} huemark_rescomp
		COMMENT "Compiling resources ${rdef} for ${target}"
		VERBATIM)
	target_sources(${target} PRIVATE ${generated})
	# The icon renderer of cmake/Install.cmake compiles the same table.
	set_target_properties(${target} PROPERTIES HUEMARK_RESOURCES_SOURCE ${generated})
	target_link_libraries(${target} PRIVATE platform_app)
endfunction()
