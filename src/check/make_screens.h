// tallypay --make-screens [DIR]: every screen the door shows written into the door's directory,
// made from its TALLYPAY.DAT and the merchant's details (MERCHANT.TXT there, options over it). A
// screen file that is there already is kept unless --force is given; each file is listed with
// what was done.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "orders/order_desk.h"
#include "platform/files.h"

namespace tallypay {

inline constexpr const char* kMakeScreensUsage =
    "usage: tallypay --make-screens [DIR] [--force] [--name NAME] [--address ADDRESS]\n"
    "                [--phone PHONE] [--statement NAME] [--account CHANNELS]\n"
    "  DIR          the door's directory, holding TALLYPAY.DAT (default: this one)\n"
    "  --force      replaces screen files that are there (otherwise they are kept)\n"
    "  --name       the merchant: the firm that charges the callers\n"
    "  --address    its postal address, on one line\n"
    "  --phone      its voice number\n"
    "  --statement  the name on the callers' card and bank statements (default: --name)\n"
    "  --account    how a purchase reaches the host, as TALLYPAY_ACCOUNT is set for the door\n"
    "               (default: TALLYPAY_ACCOUNT here): the thank-you screens say so\n"
    "Options not given are taken from DIR/MERCHANT.TXT, one \"setting: value\" a line (name,\n"
    "address, phone, statement, account).\n";

struct MakeScreensInput {
  Files& files;
  std::filesystem::path workDir;       // where the command runs; DIR is relative to it
  std::vector<std::string> arguments;  // those after --make-screens
  OrderSettings settings;              // TALLYPAY_ACCOUNT and TALLYPAY_MODUSER as set here
};

// The exit status: 0 done, 1 a file could not be read or written, 2 a usage error.
[[nodiscard]] int MakeScreens(const MakeScreensInput& input, std::ostream& out, std::ostream& err);

}  // namespace tallypay
