# The README's pictures are frames of the game as its renderer draws them today: frame_check, which
# draws every frame with the renderer, must read each as the frame it was made of (by
# tools/write_frames: title.png and play_cascade.png). A change to the look fails here until the
# pictures are made again (README: "The pictures").
# cmake -DFRAME_CHECK=<frame_check> -DDOCS=<docs folder> -P readme_pictures_test.cmake
set(title_reading "title 0 0 1 360x360")
set(play_reading "play 0 0 1 360x360 column=wait row=wait piece=4,4,1 next=4,1,2 level=4 score=1234 chain=lit well=....../....../....../....../....../..4.../.*23../1*324./4*1123")
foreach(picture title play)
    execute_process(COMMAND ${FRAME_CHECK} ${DOCS}/${picture}.png
        OUTPUT_VARIABLE reading ERROR_VARIABLE reading RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(result OR NOT reading STREQUAL "${${picture}_reading}")
        message(FATAL_ERROR "docs/${picture}.png is no longer the renderer's frame: frame_check read "
            "'${reading}' (exit ${result}), not '${${picture}_reading}'; make it again with "
            "tools/write_frames")
    endif()
endforeach()
