# What `cmake --install` lays out: the program and the command line, the control library with the
# platform library it runs on (in a private folder), the public headers and a
# CMake package for other hosts, and the registration through which the
# installed program finds the control.
set(QUILLET_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quillet)

set_target_properties(quillet_platform nimbrel PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS quillet_platform EXPORT QuilletTargets
    LIBRARY DESTINATION ${QUILLET_PRIVATE_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS nimbrel LIBRARY DESTINATION ${QUILLET_PRIVATE_LIBDIR})

foreach(program quillet quillet-cache)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${QUILLET_PRIVATE_LIBDIR}")
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# The command line's manual page.
install(FILES ${CMAKE_SOURCE_DIR}/tools/cli/quillet-cache.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The registration beside the installed program names the library relative to itself.
file(RELATIVE_PATH _quillet_lib_from_components
    /prefix/${CMAKE_INSTALL_DATADIR}/quillet/components /prefix/${QUILLET_PRIVATE_LIBDIR})
nimbrel_registration(${CMAKE_BINARY_DIR}/install/prjNimbrel.Nimbrel.component
    ${_quillet_lib_from_components}/$<TARGET_FILE_NAME:nimbrel>)
install(FILES ${CMAKE_BINARY_DIR}/install/prjNimbrel.Nimbrel.component
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet/components)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/com/include/quillet/com
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillet)
install(FILES ${CMAKE_SOURCE_DIR}/control/include/quillet/nimbrel.h
    ${CMAKE_BINARY_DIR}/control/include/quillet/nimbrel_identity.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillet)

include(CMakePackageConfigHelpers)
install(EXPORT QuilletTargets NAMESPACE Quillet:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillet)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuilletConfig.cmake.in
    ${CMAKE_BINARY_DIR}/QuilletConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillet)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QuilletConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QuilletConfig.cmake ${CMAKE_BINARY_DIR}/QuilletConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillet)

# Desktop integration: the menu entry, the icon at every size and the AppStream data.
if(TARGET quillet)
    set(_quillet_resources ${CMAKE_SOURCE_DIR}/viewer/resources)
    install(FILES ${_quillet_resources}/org.example.quillet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_quillet_resources}/org.example.quillet.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${_quillet_resources}/quillet.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${_quillet_resources}/icons/${size}x${size}/quillet.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()
