# Speaks a welcome page's text into a WAV file with espeak-ng:
#   cmake -DESPEAK=espeak-ng -DTEXT=page.txt -DWAVE=page.wav -P Narrate.cmake
# Key names are read out as words; the file appears only when whole.
file(READ "${TEXT}" words)
string(REPLACE "Ctrl+" "Control " words "${words}")
string(REPLACE "e-mail" "email" words "${words}")
file(WRITE "${WAVE}.txt" "${words}")
execute_process(
  COMMAND "${ESPEAK}" -v en-us -s 155 -w "${WAVE}.part" -f "${WAVE}.txt"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
file(REMOVE "${WAVE}.txt")
if(NOT status EQUAL 0)
  file(REMOVE "${WAVE}.part")
  message(FATAL_ERROR "espeak-ng could not speak ${TEXT}: ${errors}")
endif()
file(RENAME "${WAVE}.part" "${WAVE}")
