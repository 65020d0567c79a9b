// The commands on order files themselves: keygen, open, list, export of files and verify. Each
// reads the files line by line (never a whole file), tells plain lines from sealed records,
// opens these with the secret key when one is given, and writes its rows; bad lines are reported
// by file and line number and make the exit code say so.
#include <filesystem>

#include "orders_tool/order_rows.h"
#include "orders_tool/tool_run.h"

namespace tallypay {
namespace {

struct Counts {
  std::uint64_t plain = 0;
  std::uint64_t sealed = 0;
  std::uint64_t bad = 0;
  [[nodiscard]] std::uint64_t Lines() const { return plain + sealed + bad; }
};

// True when a file, a link (even one to nothing) or anything else already has the name.
bool NameTaken(Files& files, const std::string& path) {
  if (files.Exists(path)) return true;
  const std::filesystem::path name(path);
  const std::string leaf = name.filename().string();
  for (const std::string& entry : files.List(name.parent_path())) {
    if (entry == leaf) return true;
  }
  return false;
}

// What is wrong with an order line's fields for a terminal: the first control byte, by field.
std::optional<std::string> ControlByteFault(const OrderFields& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (const std::optional<std::size_t> at = ControlByteAt(fields[i])) {
      static constexpr std::string_view kHex = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(fields[i][*at]);
      return std::string("control byte 0x") + kHex[byte >> 4] + kHex[byte & 15] + " in field " +
             std::to_string(i + 1) + " (" + std::string(kOrderFieldNames[i]) +
             "): it could drive a terminal";
    }
  }
  return std::nullopt;
}

}  // namespace

int Keygen(ToolRun& run, const ToolOptions& options) {
  const std::string& publicPath = options.operands[0];
  const std::string& secretPath = options.operands[1];
  Files& files = run.TheFiles();
  // Both names are checked before either file is made, so that a refusal makes nothing: a name
  // taken by a link to nowhere would be found only when its file is created, after the secret
  // key was saved without its public half.
  for (const std::string& path : {publicPath, secretPath}) {
    if (NameTaken(files, path)) {
      return run.Trouble(path + " exists already: keygen never replaces a key file");
    }
    if (const Result<void, FileFault> writable = files.CanAppend(path); !writable) {
      return run.Trouble(path + ": cannot be created: " + writable.Error().detail);
    }
  }
  const std::optional<OrderKeyPair> keys = MakeOrderKeyPair();
  if (!keys) return run.Trouble("the crypto library cannot start");
  // The secret file first: a public key whose secret half was never saved would seal orders
  // that nobody can open.
  if (const Result<void, FileFault> made = files.CreateNew(
          secretPath, KeyFileText(keys->secretKey, kSecretKeyPrefix), Privacy::ownerOnly);
      !made) {
    return run.Trouble(secretPath + ": cannot be created: " + made.Error().detail);
  }
  if (const Result<void, FileFault> made = files.CreateNew(
          publicPath, KeyFileText(keys->publicKey, kPublicKeyPrefix), Privacy::shared);
      !made) {
    return run.Trouble(publicPath + ": cannot be created: " + made.Error().detail + "; " +
                       secretPath + " was made without it: remove it before making a new pair");
  }
  run.Out() << publicPath << ": the public key: give it to the door as TALLYPAY_ORDER_KEY\n"
            << secretPath
            << ": the secret key: keep it, and a copy of it, away from the BBS machine;\n"
               "  without it no order sealed to the public key can be opened\n";
  return run.Status();
}

int Open(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  for (const std::string& path : options.operands) {
    run.EachLine(path, [&](const OrderFileLine& line) {
      ResolvedLine resolved;
      run.Resolve(line, resolved);
      const std::string where = path + ":" + std::to_string(line.number);
      if (resolved.kind != ResolvedLine::Kind::order) {
        run.Err() << where << ": " << resolved.fault << "\n";
        run.Worsen(kToolBadRecords);
        return;
      }
      if (options.raw) {
        run.Out() << resolved.exact;
      } else {
        std::string_view content = resolved.exact;
        content.remove_suffix(2);  // CR LF
        run.Out() << TerminalLine(content) << "\r\n";
      }
    });
  }
  return run.Status();
}

int List(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  const std::string_view currency = options.currency ? *options.currency : kDefaultCurrency;
  bool headed = false;
  for (const std::string& path : options.operands) {
    run.EachLine(
        path,
        [&](const OrderFileLine& line) {
          ResolvedLine resolved;
          run.Resolve(line, resolved);
          const std::string where = path + ":" + std::to_string(line.number);
          switch (resolved.kind) {
            case ResolvedLine::Kind::bad:
              run.Err() << where << ": " << resolved.fault << "\n";
              run.Worsen(kToolBadRecords);
              return;
            case ResolvedLine::Kind::shut:
              run.Out() << where << "\tsealed: give --key to list it\n";
              return;
            case ResolvedLine::Kind::order:
              break;
          }
          const OrderFacts* facts = resolved.record.facts ? &*resolved.record.facts : nullptr;
          run.Out() << ListRow(OrderListing{.where = where,
                                            .fields = &resolved.record.fields,
                                            .facts = facts,
                                            .currency = currency});
        },
        // The heading only once a file is open, so that a missing one is reported alone.
        [&] {
          if (!headed) run.Out() << ListHeading();
          headed = true;
        });
  }
  return run.Status();
}

int Export(ToolRun& run, const ToolOptions& options) {
  if (options.operands.empty()) return ExportLedger(run, options);
  if (!run.LoadKey(options)) return run.Status();
  bool started = false;
  bool firstObject = true;
  for (const std::string& path : options.operands) {
    run.EachLine(
        path,
        [&](const OrderFileLine& line) {
          ResolvedLine resolved;
          run.Resolve(line, resolved);
          const std::string where = path + ":" + std::to_string(line.number);
          if (resolved.kind == ResolvedLine::Kind::bad) {
            run.Err() << where << ": " << resolved.fault << "\n";
            run.Worsen(kToolBadRecords);
            return;
          }
          if (resolved.kind == ResolvedLine::Kind::shut) {
            run.Err() << where << ": a sealed record: give --key to export it\n";
            run.Worsen(kToolBadRecords);
            return;
          }
          const OrderFields& fields = resolved.record.fields;
          if (options.format == Format::csv) {
            run.Out() << CsvRow(fields);
          } else {
            run.Out() << (firstObject ? "\n" : ",\n") << JsonObject(fields);
            firstObject = false;
          }
        },
        [&] {
          if (started) return;
          started = true;
          run.Out() << (options.format == Format::csv ? CsvHeading() : std::string("["));
        });
  }
  if (started && options.format == Format::json) run.Out() << "\n]\n";
  return run.Status();
}

int Verify(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  for (const std::string& path : options.operands) {
    Counts counts;
    const bool read = run.EachLine(path, [&](const OrderFileLine& line) {
      ResolvedLine resolved;
      run.Resolve(line, resolved);
      const std::string where = path + ":" + std::to_string(line.number);
      if (resolved.kind == ResolvedLine::Kind::order) {
        if (std::optional<std::string> fault = ControlByteFault(resolved.record.fields)) {
          resolved.kind = ResolvedLine::Kind::bad;
          resolved.fault = std::move(*fault);
        }
      }
      if (resolved.kind == ResolvedLine::Kind::bad) {
        ++counts.bad;
        run.Out() << where << ": " << resolved.fault << "\n";
        run.Worsen(kToolBadRecords);
        return;
      }
      ++(resolved.kind == ResolvedLine::Kind::shut || !resolved.opened.empty() ? counts.sealed
                                                                               : counts.plain);
    });
    if (read) {
      run.Out() << path << ": " << counts.Lines() << (counts.Lines() == 1 ? " line: " : " lines: ")
                << counts.plain << " plain, " << counts.sealed << " sealed, " << counts.bad
                << " bad\n";
    }
  }
  return run.Status();
}

}  // namespace tallypay
