# Installing puts the plug-ins where Linux hosts look for them (~/.vst3, ~/.vst, ~/.clap) and the
# factory presets into the presets folder, never replacing a preset the user already has.
set(RAVO_USER_HOME "$ENV{HOME}" CACHE PATH "Home folder that receives the plug-ins")
install(DIRECTORY "$<TARGET_FILE_DIR:Ravo_VST3>/../../"
    DESTINATION "${RAVO_USER_HOME}/.vst3/RAVO.vst3" USE_SOURCE_PERMISSIONS)
# The VST2 module is RAVO.so; earlier builds installed it as libRAVO.so, which a host
# would list as a second RAVO with the same id, so that old file goes.
install(CODE "file(REMOVE \"${RAVO_USER_HOME}/.vst/libRAVO.so\")")
install(FILES "$<TARGET_FILE:Ravo_VST>"
    DESTINATION "${RAVO_USER_HOME}/.vst")
install(FILES "$<TARGET_FILE:Ravo_CLAP>"
    DESTINATION "${RAVO_USER_HOME}/.clap")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallPresets.cmake")

# The standalone program into ~/.local/bin, with a desktop entry and an icon so that it
# appears in the desktop's application menu.
install(TARGETS ravo DESTINATION "${RAVO_USER_HOME}/.local/bin")
set(RAVO_INSTALLED_PROGRAM "${RAVO_USER_HOME}/.local/bin/ravo")
configure_file("${PROJECT_SOURCE_DIR}/standalone/ravo.desktop.in" "${CMAKE_BINARY_DIR}/standalone/ravo.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/standalone/ravo.desktop"
    DESTINATION "${RAVO_USER_HOME}/.local/share/applications")
install(FILES "${CMAKE_BINARY_DIR}/standalone/ravo.png"
    DESTINATION "${RAVO_USER_HOME}/.local/share/icons/hicolor/256x256/apps")
