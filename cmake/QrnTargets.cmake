# Helpers shared by the folder CMakeLists files.
#
# Sources are gathered by glob so that new units need no edit of a CMakeLists file.

# qrn_library(NAME DEPS...): a static library from every .cpp/.h/.qrc in the current folder
# (sub-folders excluded), with the project root on the include path.
function(qrn_library name)
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src INCLUDE REGEX "\\.(cpp|qrc)$")
  if(_src)
    file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${name} STATIC ${_all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    # A folder without sources yet: an interface library keeps the dependency graph intact.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# qrn_gtest(NAME DIR LIBS...): one GoogleTest executable from every .cpp in DIR.
# Tests run without a display; the label "nodisplay" marks them for the sanitizer run.
function(qrn_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One ctest test per program: suites that build expensive fixtures once per process (oracle tools,
  # encoders) would otherwise build them again for every test case.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS nodisplay ENVIRONMENT "QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qrn_widget_gtest(NAME DIR LIBS...): GoogleTest with a QApplication on the offscreen platform,
# Fusion style and a pinned font; QtTest drives the widgets.
function(qrn_widget_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/Qt_Test_Main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Widgets Qt6::Test GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS widget
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# qrn_gl_gtest(NAME DIR LIBS...): like qrn_widget_gtest, but on a real X server started by xvfb-run.
function(qrn_gl_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/Qt_Test_Main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Widgets Qt6::OpenGLWidgets Qt6::Test GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name}
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS gl
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
