# The page around the browser edition's app. After every link of TARGET, its output folder is
# completed into the app folder a phone loads: index.html, the manifest, the icons rendered from
# assets/icons/app.svg, and sw.js, the service worker that caches this build under its own name
# (web/assemble.cmake). Use: include(web/shell.cmake) then terravo_web_shell(terravo).
function(terravo_web_shell target)
  set(web ${CMAKE_SOURCE_DIR}/web)
  set(art ${CMAKE_SOURCE_DIR}/assets/icons/app.svg)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DAPP=$<TARGET_FILE_DIR:${target}>
            -DNAME=$<TARGET_FILE_BASE_NAME:${target}> -DWEB=${web} -DART=${art}
            -P ${web}/assemble.cmake
    COMMENT "The app folder: page, manifest, icons, service worker" VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/index.html
    ${web}/sw.js.in ${web}/manifest.webmanifest.in ${web}/assemble.cmake ${art})
endfunction()
