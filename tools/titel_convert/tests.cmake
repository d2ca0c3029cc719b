# SPDX-License-Identifier: GPL-2.0-or-later
# Included by tests/CMakeLists.txt: the title picture's drawing, PNG and Titel.dat agree.
add_test(NAME titel_disk_picture
         COMMAND ${PROJECT_SOURCE_DIR}/tools/titel_convert/check_disk_picture.sh $<TARGET_FILE:titel_art>
                 $<TARGET_FILE:titel_convert> ${PROJECT_SOURCE_DIR})
# Pipes and devices are refused at once; a huge file is read only as far as title reads it.
add_test(NAME titel_convert_hostile_inputs
         COMMAND ${PROJECT_SOURCE_DIR}/tools/titel_convert/check_hostile_inputs.sh $<TARGET_FILE:titel_convert>
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(titel_convert_hostile_inputs PROPERTIES TIMEOUT 300)
