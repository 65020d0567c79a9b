// tallypay-orders, the merchant's tool: its commands on the real files and standard streams.
#include <iostream>
#include <string>
#include <vector>

#include "orders_tool/orders_tool.h"
#include "platform/posix/posix_files.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  tallypay::PosixFiles files;
  const int code = tallypay::RunOrdersTool(files, std::cout, std::cerr,
                                           std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tallypay-orders: cannot write the output\n";
    return tallypay::kToolTrouble;
  }
  return code;
}
