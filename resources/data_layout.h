// The layout of the data file mivodata.dat: which object lies at which
// index, and the properties of the about pictures. Shared by the editor,
// which reads the file (resources/data_file.h), and tools/make_datafile.cpp,
// which writes it, so that both follow one table. No Allegro here: the tool
// and the check of a file's structure read it as plain numbers.
#pragma once

// Objects of the data file, addressed by index only. "Normal" and "focused"
// pictures come in pairs: the normal one at the index named, the focused
// one right after it.
enum DATA_OBJECT {
  DATA_ABOUT_PICTURE_0 = 0,  // with HOME: the second home page
  DATA_ABOUT_PICTURE_1 = 1,  // with AUTH, MAIL, HOME
  DATA_CANVAS_DOWN = 2,
  DATA_CANVAS_LEFT = 4,
  DATA_ATTRACTOR_DOWN = 6,  // move the selected attractor down
  DATA_ATTRACTOR_UP = 8,
  DATA_CANVAS_RIGHT = 10,
  DATA_LIST_DOWN = 12,  // scroll the attractor list
  DATA_LIST_UP = 14,
  DATA_CANVAS_UP = 16,
  DATA_UNUSED_1 = 18,   // not a picture; nothing reads it
  DATA_TYPE_ICON = 19,  // + type id 0..9
  DATA_UNUSED_2 = 29,
  DATA_MODE_ICON = 30,  // + mode 0 (attract) or 1 (absorb)
  DATA_OBJECT_COUNT = 32
};

// Whether the editor draws the object at index: a bitmap is needed there.
constexpr bool data_object_is_picture(int index) {
  return index >= 0 && index < DATA_OBJECT_COUNT && index != DATA_UNUSED_1 &&
         index != DATA_UNUSED_2;
}

// A property's id, as the library's DAT_ID makes it from four letters.
constexpr int data_property_id(char a, char b, char c, char d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// The about texts, as properties of the about pictures.
constexpr int DATA_PROPERTY_AUTHOR = data_property_id('A', 'U', 'T', 'H');   // picture 1
constexpr int DATA_PROPERTY_CONTACT = data_property_id('M', 'A', 'I', 'L');  // picture 1
constexpr int DATA_PROPERTY_HOME = data_property_id('H', 'O', 'M', 'E');     // pictures 1 and 0
// The library's name of an object; the editor does not read it.
constexpr int DATA_PROPERTY_NAME = data_property_id('N', 'A', 'M', 'E');
