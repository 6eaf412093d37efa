# Helpers shared by the folder CMakeLists files.
#
# Sources are gathered by glob so that new units need no edit of a CMakeLists file.

# qrn_model_library(NAME [DIRS SUBFOLDERS...] [FILES NAMES...] DEPS LIBS...): the toolkit-free half of the
# current folder and of its SUBFOLDERS: every file whose name ends in _Model or carries _Model_
# (Image_Viewer_Model.cpp, OXT_Level_Window_Slider_Model_Custom.cpp) plus the units named in FILES (base
# names relative to the current folder, globs allowed: study/File_Interface_*) for toolkit-free files that
# carry a unit's name. It may link only base, readers and other model libraries, so no toolkit header is
# on its include path: the build keeps the boundary. qrn_library in the same folder leaves these files out.
function(qrn_model_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;DEPS" ${ARGN})
  foreach(_d ${ARG_DEPS})
    if(NOT _d MATCHES "^qrn_(base|readers|[a-z]+_model)$")
      message(FATAL_ERROR "${name} is toolkit-free and cannot link ${_d}")
    endif()
  endforeach()
  set(_src)
  foreach(_dir . ${ARG_DIRS})
    set(_p ${CMAKE_CURRENT_SOURCE_DIR}/${_dir})
    file(GLOB _found CONFIGURE_DEPENDS ${_p}/*_Model.cpp ${_p}/*_Model.h ${_p}/*_Model_*.cpp ${_p}/*_Model_*.h)
    list(APPEND _src ${_found})
  endforeach()
  foreach(_p ${ARG_FILES})
    file(GLOB _unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_p}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_p}.h)
    if(NOT _unit)
      message(FATAL_ERROR "${name}: no file matches ${_p}")
    endif()
    list(APPEND _src ${_unit})
  endforeach()
  list(REMOVE_DUPLICATES _src)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set(QRN_MODEL_SOURCES ${_src} PARENT_SCOPE)
endfunction()

# qrn_library(NAME DEPS...): a static library from every .cpp/.h/.qrc in the current folder
# (sub-folders excluded, and the files of the folder's qrn_model_library), with the project root on the
# include path.
function(qrn_library name)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(QRN_MODEL_SOURCES)
    list(REMOVE_ITEM _all ${QRN_MODEL_SOURCES})
  endif()
  set(_src ${_all})
  list(FILTER _src INCLUDE REGEX "\\.(cpp|qrc)$")
  if(_src)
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

# Time limits of the test programs. A test case that runs longer than QRN_TEST_CASE_SECONDS is named and
# its program aborts (tests/support/Test_Watchdog.cpp); ctest ends a program that runs longer than its
# TIMEOUT, QRN_TEST_PROGRAM_SECONDS. Both leave room for the sanitizer build on a slow machine: on a
# machine loaded four times over its cores the release build's slowest test case took 54 s and its
# slowest program (app_tests) 800 s, and the sanitizer build runs two to three times slower.
set(QRN_TEST_CASE_SECONDS 600)
set(QRN_TEST_PROGRAM_SECONDS 3600)

# The watchdog and the limits of test program NAME, whose ctest test has the same name.
function(qrn_test_limits name)
  target_link_libraries(${name} PRIVATE qrn_test_watchdog)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${QRN_TEST_PROGRAM_SECONDS})
endfunction()

# qrn_gtest(NAME DIR LIBS...): one GoogleTest executable from every .cpp in DIR (a glob: app/* takes the
# .cpp files of every folder of tests/app).
# Tests run without a display; the label "nodisplay" marks them for the sanitizer run.
function(qrn_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/Gtest_Main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One ctest test per program: suites that build expensive fixtures once per process (oracle tools,
  # encoders) would otherwise build them again for every test case.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS nodisplay ENVIRONMENT "QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  qrn_test_limits(${name})
endfunction()

# qrn_widget_gtest(NAME DIR LIBS...): GoogleTest with a QApplication on the offscreen platform,
# Fusion style, a pinned font and the Qt message pump and beep (qrn_platform); QtTest drives the widgets.
function(qrn_widget_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/Qt_Test_Main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} qrn_platform Qt6::Widgets Qt6::Test GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QRN_TEST_XVFB=0)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS widget
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  qrn_test_limits(${name})
endfunction()

# qrn_gl_gtest(NAME DIR LIBS...): like qrn_widget_gtest, but on a real X server started by xvfb-run.
function(qrn_gl_gtest name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS OpenGLWidgets)
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/Qt_Test_Main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} qrn_platform Qt6::Widgets Qt6::OpenGLWidgets Qt6::Test GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QRN_TEST_XVFB=1)
  add_test(NAME ${name}
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS gl
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;QRN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  qrn_test_limits(${name})
endfunction()
