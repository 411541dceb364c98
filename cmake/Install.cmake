# What `cmake --install` puts where (GNUInstallDirs, so CMAKE_INSTALL_PREFIX
# and DESTDIR are honoured): the programs, their desktop entries, their
# icons in the hicolor theme, their manual pages, and the file managers'
# system-wide actions. A program adds itself with one line:
#
#   huemark_install_program(<target> [DESKTOP <file.desktop>] [MAN <page.1>...]
#                           [ICON <icon name>])
#
# ICON renders the program's own icon from its compiled resources (see
# huemark_add_resources) to PNG at each size of HUEMARK_ICON_SIZES. Every
# desktop entry installed is listed in the global property
# HUEMARK_DESKTOP_ENTRIES, which the install tests validate.

include(GNUInstallDirs)
find_package(PNG REQUIRED)

set(HUEMARK_ICON_SIZES 16 32 48)
find_program(HUEMARK_GZIP gzip REQUIRED)

function(huemark_install_program target)
	cmake_parse_arguments(arg "" "DESKTOP;ICON" "MAN" ${ARGN})
	install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

	if(arg_DESKTOP)
		get_filename_component(desktop ${arg_DESKTOP} ABSOLUTE)
		install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
		set_property(GLOBAL APPEND PROPERTY HUEMARK_DESKTOP_ENTRIES ${desktop})
	endif()

	# Manual pages go compressed, as Debian's man expects them (-n: no
	# time stamp, so the same page gives the same bytes).
	foreach(page ${arg_MAN})
		get_filename_component(page_path ${page} ABSOLUTE)
		get_filename_component(page_name ${page} NAME)
		string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page_name})
		set(compressed ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
		add_custom_command(OUTPUT ${compressed}
			COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
			COMMAND ${HUEMARK_GZIP} -9 -n -c ${page_path} > ${compressed}
			DEPENDS ${page_path}
			COMMENT "Compressing the manual page ${page_name}")
		add_custom_target(${target}_man_${page_name} ALL DEPENDS ${compressed})
		install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
	endforeach()

	if(arg_ICON)
		get_target_property(resources ${target} HUEMARK_RESOURCES_SOURCE)
		if(NOT resources)
			message(FATAL_ERROR "huemark_install_program: ${target} has no resources for its icon")
		endif()
		add_executable(${target}_iconpng ${CMAKE_SOURCE_DIR}/platform/app/tools/iconpng.cpp ${resources})
		target_link_libraries(${target}_iconpng PRIVATE platform_app platform_graphics PNG::PNG
			huemark_warnings)
		set(outputs "")
		set(arguments "")
		foreach(size ${HUEMARK_ICON_SIZES})
			set(folder ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
			file(MAKE_DIRECTORY ${folder})
			list(APPEND outputs ${folder}/${arg_ICON}.png)
			list(APPEND arguments ${size} ${folder}/${arg_ICON}.png)
			install(FILES ${folder}/${arg_ICON}.png
				DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
		endforeach()
		add_custom_command(OUTPUT ${outputs}
			COMMAND ${target}_iconpng ${arguments}
			DEPENDS ${target}_iconpng
			COMMENT "Rendering the icon ${arg_ICON} for ${target}"
			VERBATIM)
		add_custom_target(${target}_icons ALL DEPENDS ${outputs})
	endif()
endfunction()

# The file managers that read actions from a system folder get ours there
# too, running the programs by name like every desktop entry does. Thunar,
# Caja and Nautilus read theirs from the user's folders only: `Huemark
# --install-actions` writes those.
set(HUEMARK_ACTIONS ${CMAKE_SOURCE_DIR}/data/actions)
set(HUEMARK "Huemark")
set(actions_out ${CMAKE_BINARY_DIR}/actions)
configure_file(${HUEMARK_ACTIONS}/huemark.nemo_action ${actions_out}/huemark.nemo_action @ONLY)
configure_file(${HUEMARK_ACTIONS}/huemark-file-manager-action.desktop ${actions_out}/fma/huemark.desktop @ONLY)
configure_file(${HUEMARK_ACTIONS}/huemark-servicemenu.desktop ${actions_out}/servicemenu/huemark.desktop @ONLY)
install(FILES ${actions_out}/huemark.nemo_action DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(FILES ${actions_out}/fma/huemark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions)
install(FILES ${actions_out}/servicemenu/huemark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${actions_out}/servicemenu/huemark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kservices5/ServiceMenus)
