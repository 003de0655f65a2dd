// xlsx_parts: writes the parts form of an .xlsx workbook (xlsx_parts.h) to
// standard output, to seed the .xlsx fuzz target.
//
//   xlsx_parts BOOK.xlsx > SEED
//
// Exit status 0 on success, 1 when the file is no zip archive, 2 for wrong
// arguments.
#include <exception>
#include <iostream>

#include "fuzz/xlsx_parts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xlsx_parts BOOK.xlsx\n";
    return 2;
  }
  try {
    std::cout << sorune::fuzz::unpack_parts(argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "xlsx_parts: " << e.what() << "\n";
    return 1;
  }
}
