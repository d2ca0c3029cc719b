# Included by tests/CMakeLists.txt: the title picture's drawing, PNG and Titel.dat agree.
add_test(NAME titel_disk_picture
         COMMAND ${PROJECT_SOURCE_DIR}/tools/titel_convert/check_disk_picture.sh $<TARGET_FILE:titel_art>
                 $<TARGET_FILE:titel_convert> ${PROJECT_SOURCE_DIR})
