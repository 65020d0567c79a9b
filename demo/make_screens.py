#!/usr/bin/env python3
"""Writes the sample BBS directory of the demo: the door configuration, a local call's
SFDOORS.DAT, TALLYPAY.DAT and the menu, item, payment and thank-you screens in ANSI, plain text
and RIP, all from the one item table below so that menus, descriptions and prices agree. Run it
from anywhere; it writes beside itself. Everything is written in code page 437 with CR LF line
ends.

The two notices (CARDNOTE, BANKNOTE) are the door's own screen maker's, from TALLYPAY.DAT and
MERCHANT.TXT: after a change to either, remove them and run build/tallypay --make-screens demo,
which writes the screens missing and keeps the rest. The thank-you screens below promise the
upgrade because the demo's host reads SFDOORS.DAT back; the screen maker words them after the
account channel it is given."""

from pathlib import Path

HERE = Path(__file__).resolve().parent

BBS_NAME = "Lantern Point BBS"
SYSOP_NAME = "Dana Whitfield"
CALLER_NAME = "Sam Rivers"
SELLER_ID = "LANTERN-POINT-01"
ORDER_FILE = "ORDERS.TXT"

# letter, price (7 columns), minutes (4), level (3), description (at most 35), short title,
# what the caller gets, a few lines of detail.
ITEMS = [
    ("A", "  10.00", "60  ", "0  ", "One Hour of Extra Time", "Extra Time",
     "60 minutes",
     ["Running short of time?  This adds a full hour to your",
      "time online, starting with this call.",
      "Your access level stays as it is."]),
    ("B", "  25.00", "0   ", "50 ", "Contributor Access, Level 50", "Contributor",
     "level 50",
     ["Raises your access level to 50: every file area, the",
      "message networks and a larger download allowance.",
      "Your time online stays as it is."]),
    ("C", "  40.00", "90  ", "80 ", "Supporter Pack, Level 80 + 90 Min", "Supporter",
     "level 80 + 90 min",
     ["Level 80 opens the door games and the upload library,",
      "and 90 minutes of time online come with it."]),
    ("D", "  60.00", "120 ", "100", "Patron Pack, Level 100 + 2 Hours", "Patron",
     "level 100 + 120 min",
     ["Level 100: all a Supporter has, plus the sysop's chat",
      "line and the nightly file echoes, with two hours of",
      "time online."]),
    ("E", " 100.00", "240 ", "150", "Sponsor Pack, Level 150 + 4 Hours", "Sponsor",
     "level 150 + 240 min",
     ["Level 150, the highest level sold here, with four",
      "hours of time online.  Sponsors keep the lights on:",
      "your name goes on the wall of thanks in the bulletins."]),
]

PAYMENTS = [
    ("1", "Credit card", "charged to your card"),
    ("2", "Personal check", "drawn on your checking account"),
    ("3", "Savings withdrawal", "from your savings account"),
    ("4", "Company check", "drawn on your business account"),
]

CRLF = "\r\n"
ESC = "\x1b"
WIDTH = 77  # box width; with the leading blank no line passes column 78

# PC colour numbers (what the door's own colours use) and the ANSI digit of each low colour.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN = 8, 9, 10, 11
LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = 12, 13, 14, 15
ANSI_DIGIT = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(foreground, background):
    """A full reset-and-set colour sequence: 0, 1 for bright, 30-37, 40-47."""
    codes = ["0"]
    if foreground & 8:
        codes.append("1")
    codes.append(str(30 + ANSI_DIGIT[foreground & 7]))
    codes.append(str(40 + ANSI_DIGIT[background & 7]))
    return ESC + "[" + ";".join(codes) + "m"


class Art:
    """Lines of coloured pieces, rendered as ANSI or as plain text."""

    def __init__(self):
        self.lines = []

    def line(self, *pieces):
        """pieces: (text, foreground[, background]) tuples or plain strings in grey."""
        row = []
        for piece in pieces:
            if isinstance(piece, str):
                piece = (piece, GREY)
            text, foreground = piece[0], piece[1]
            background = piece[2] if len(piece) > 2 else BLACK
            row.append((text, foreground, background))
        self.lines.append(row)

    def ansi(self, clear):
        out = []
        current = None
        for number, row in enumerate(self.lines):
            text = ""
            if number == 0:
                if clear:
                    text += ESC + "[2J" + ESC + "[1;1H"  # clear, then home on every terminal
                text += ESC + "[0m"
            for piece, foreground, background in row:
                # blanks on black look the same in any foreground: no change needed for them
                plain_blanks = piece.strip(" ") == "" and background == BLACK and (
                    current is not None and current[1] == BLACK)
                if (foreground, background) != current and not plain_blanks:
                    text += sgr(foreground, background)
                    current = (foreground, background)
                text += piece
            out.append(text)
        out[-1] += ESC + "[0m"
        return CRLF.join(out) + CRLF

    def ascii(self, clear):
        out = ["".join(piece for piece, _, _ in row).rstrip(" ") for row in self.lines]
        if clear:
            out[0] = "\f" + out[0]  # form feed: a fresh page on a plain terminal
        return CRLF.join(out) + CRLF


def spaced(title):
    """Capitals with a blank between letters and three between words."""
    return "   ".join(" ".join(word.upper()) for word in title.split())


def centred(art, *pieces):
    used = sum(len(piece[0]) for piece in pieces)
    art.line(" " * (1 + (WIDTH - used) // 2), *pieces)


def banner(art, title):
    """Three rows: a shaded bar with the title in the middle."""
    inner = WIDTH - 2
    art.line(" ", ("▄" * WIDTH, BLUE))
    shade = "░▒▓"
    label = f" {title} "
    side = (inner - len(label) - 2 * len(shade)) // 2
    rest = inner - len(label) - 2 * len(shade) - side
    art.line(" ", ("█", BLUE), (" " * side, BLUE, BLUE), (shade, LIGHT_BLUE, BLUE),
             (label, YELLOW, BLUE), (shade[::-1], LIGHT_BLUE, BLUE), (" " * rest, BLUE, BLUE),
             ("█", BLUE))
    art.line(" ", ("▀" * WIDTH, BLUE))


def box_top(art, caption=""):
    if caption:
        caption = f"╡ {caption} ╞"
    fill = WIDTH - 2 - len(caption) - 3
    art.line(" ", ("╔═══", CYAN), (caption, WHITE), ("═" * fill + "╗", CYAN))


def box_rule(art):
    art.line(" ", ("╟" + "─" * (WIDTH - 2) + "╢", CYAN))


def box_bottom(art):
    art.line(" ", ("╚" + "═" * (WIDTH - 2) + "╝", CYAN))


def box_row(art, *pieces):
    """A row inside the box; pieces as for Art.line, padded to the box width."""
    used = sum(len(p if isinstance(p, str) else p[0]) for p in pieces)
    pad = WIDTH - 2 - used
    assert pad >= 0, pieces
    art.line(" ", ("║", CYAN), *pieces, " " * pad, ("║", CYAN))


def tagline(art, text, colour=MAGENTA):
    pad = (WIDTH - len(text) - 6) // 2
    art.line(" " + " " * pad, ("■ ", LIGHT_MAGENTA), (text, colour), (" ■", LIGHT_MAGENTA))


def key(letter):
    return [(" [", LIGHT_BLUE), (letter, LIGHT_RED), ("]", LIGHT_BLUE)]


# --- the screens, each as (art, text for the RIP scene and its fallback) -----------------------


def main_screen():
    art = Art()
    banner(art, spaced("The Tallypay Shop"))
    centred(art, (BBS_NAME, LIGHT_CYAN), ("  ·  ", CYAN), (f"Sysop {SYSOP_NAME}", LIGHT_CYAN))
    art.line("")
    box_top(art, "Memberships and time for sale")
    box_row(art, ("  Key  Price      Item                                You get", WHITE))
    box_rule(art)
    for letter, price, _, _, description, _, gives, _ in ITEMS:
        box_row(art, " ", *key(letter), "  ", ("$" + price, YELLOW), "  ",
                (f"{description:<35}", WHITE), " ", (gives, LIGHT_GREEN))
    box_bottom(art)
    art.line("")
    tagline(art, "Pay by credit card, personal check, company check or savings")
    art.line("")
    art.line("   ", ("Press the letter of an item to buy it, ", GREY), ("?", LIGHT_RED),
             (" to read about each item,", GREY))
    art.line("   ", ("or ", GREY), ("Q", LIGHT_RED), (" to go back to the BBS.", GREY))
    text = ["THE TALLYPAY SHOP", f"{BBS_NAME}  -  Sysop {SYSOP_NAME}", ""]
    text += [f"[{letter}] ${price}  {description:<35} {gives}"
             for letter, price, _, _, description, _, gives, _ in ITEMS]
    text += ["", "Letter: buy   ?: details   Q: back to the BBS"]
    return art, text


def extend_screen():
    art = Art()
    banner(art, spaced("Item details"))
    art.line("")
    box_top(art, "Read about an item before you buy")
    for letter, price, _, _, _, title, _, _ in ITEMS:
        box_row(art, " ", *key(letter), "  ", (f"{title:<14}", WHITE), (f"${price}", YELLOW))
    box_bottom(art)
    art.line("")
    art.line("   ", ("Press a letter to read about that item, ", GREY), ("Q", LIGHT_RED),
             (" to return to the shop.", GREY))
    text = ["ITEM DETAILS", ""]
    text += [f"[{letter}] {title:<14} ${price}" for letter, price, _, _, _, title, _, _ in ITEMS]
    text += ["", "Letter: read about it   Q: back to the shop"]
    return art, text


def extend_item_screen(item):
    letter, price, _, _, description, title, gives, detail = item
    art = Art()
    banner(art, spaced(f"Item {letter}") + "   ·   " + spaced(title))
    art.line("")
    box_top(art, description)
    box_row(art)
    for line in detail:
        box_row(art, "   ", (line, WHITE))
    box_row(art)
    box_row(art, "   ", ("Price: ", GREY), ("$" + price, YELLOW), ("     You get: ", GREY),
            (gives, LIGHT_GREEN))
    box_bottom(art)
    text = [f"ITEM {letter}: {description}", ""] + detail
    text += ["", f"Price: ${price}   You get: {gives}"]
    return art, text


def trans_screen():
    art = Art()
    banner(art, spaced("How would you like to pay?"))
    art.line("")
    box_top(art, "Payment methods")
    box_row(art)
    for number, method, note in PAYMENTS:
        box_row(art, "  ", *key(number), "  ", (f"{method:<22}", WHITE), (note, GREY))
    box_row(art)
    box_bottom(art)
    art.line("")
    art.line("   ", ("A check or withdrawal needs your check book or a deposit slip at hand;",
                     GREY))
    art.line("   ", ("every entry is shown again for review before the order is saved.", GREY))
    art.line("")
    text = ["HOW WOULD YOU LIKE TO PAY?", ""]
    text += [f"[{number}] {method:<22}{note}" for number, method, note in PAYMENTS]
    text += ["", "Have your check book or deposit slip at hand for 2, 3 and 4."]
    return art, text


def thanks_screen(item):
    letter, price, _, _, description, _, gives, _ = item
    art = Art()
    banner(art, spaced("Thank you!"))
    art.line("")
    box_top(art, "Your order is in")
    box_row(art)
    box_row(art, "   ", ("Thank you for buying ", WHITE), (description, YELLOW),
            ("!", WHITE))
    box_row(art)
    box_row(art, "   ", ("Your account now carries ", GREY), (gives, LIGHT_GREEN),
            (f" (item {letter}, ${price.strip()}).", GREY))
    box_row(art, "   ", ("It takes effect as soon as you are back in the BBS.", GREY))
    box_row(art)
    box_row(art, "   ", (f"With thanks from {SYSOP_NAME} and everyone at {BBS_NAME}.",
                         LIGHT_CYAN))
    box_row(art)
    box_bottom(art)
    art.line("")
    text = ["THANK YOU!", "", f"Thank you for buying {description}!",
            f"Your account now carries {gives}.",
            "It takes effect as soon as you are back in the BBS.", "",
            f"With thanks from {SYSOP_NAME} and everyone at {BBS_NAME}."]
    return art, text


# --- RIP ----------------------------------------------------------------------------------------

MEGA_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def mega(value):
    """A two-digit base-36 number of RIPscrip."""
    assert 0 <= value < 36 * 36
    return MEGA_DIGITS[value // 36] + MEGA_DIGITS[value % 36]


def rip_text(text):
    """Text as a RIP command argument: the command characters escaped."""
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("!", "\\!")


def rip(text):
    """A scene on the 640x350 RIP screen (title bar, framed text), then the same text as plain
    lines in a text window below the frame for terminals that show text only."""
    title, body = text[0], text[1:]
    top = 40
    step = 14
    bottom = top + step * len(body) + 8
    lines = [
        "!|*|Y00000100|=00000001",
        # title bar: blue fill, yellow text
        f"!|S0101|B0000{mega(639)}{mega(26)}|c0E|@{mega(16)}{mega(9)}{rip_text(title)}",
        # frame, then the text in white
        f"!|c0B|R{mega(8)}{mega(top - 8)}{mega(631)}{mega(bottom)}|c0F",
    ]
    # one text command a line: the door cuts screen lines at 255 characters
    lines += [f"!|@{mega(24)}{mega(top + step * n)}{rip_text(line)}"
              for n, line in enumerate(body) if line]
    # text window from text row 32 down to the last row, whole width, wrapping
    lines.append(f"!|w00{mega(32)}{mega(79)}{mega(42)}10|#|#|#")
    lines += text
    return CRLF.join(lines) + CRLF


# --- the sample BBS files -----------------------------------------------------------------------


def charge_file():
    ruler = f"{'PRICE':<11}{'MINS':<9}{'LVL':<7}DESCRIPTION (35 CHARACTERS AT MOST)"
    lines = [
        f"TALLYPAY.DAT for {BBS_NAME}",
        "Lines 1-5, 7-11, 13 and 15 are comments.  Line 6 below: the exact text",
        "BYPASS skips the intro screen; anything else shows it.  Line 12: the order",
        "file.  Line 14: the seller id that starts every order line.  Items follow",
        "line 15 in fixed columns, then the end marker.",
        "SHOW INTRO",
        "Minutes 0 (a zero and three blanks) leaves the caller's time as it is;",
        "level 0 (a zero and two blanks) leaves the caller's level as it is.",
        "Prices in columns 1-7, minutes 12-15, level 21-23, description 28-62.",
        "",
        "Order file:",
        ORDER_FILE,
        "Seller id:",
        SELLER_ID,
        ruler,
    ]
    for _, price, minutes, level, description, _, _, _ in ITEMS:
        assert len(price) == 7 and len(minutes) == 4 and len(level) == 3
        assert len(description) <= 35
        lines.append(f"{price}    {minutes}     {level}    {description}")
    lines.append("!@!@!@!")
    return CRLF.join(lines) + CRLF


def door_config():
    return CRLF.join(["SF", ".", BBS_NAME, SYSOP_NAME, "0"]) + CRLF


def sfdoors():
    """The host's drop file for a local call (rate 0, port 0)."""
    first = CALLER_NAME.split()[0]
    lines = [
        "1",            # 1 user record
        CALLER_NAME,    # 2 user name
        "DEMO",         # 3 password field of the host
        first,          # 4 first name
        "0",            # 5 rate: a local call
        "0",            # 6 port
        "60",           # 7 minutes left
        "43200",        # 8 time of logon, seconds since midnight
        "./",           # 9 host path
        "TRUE",         # 10 ANSI graphics
        "10",           # 11 security level
        "0", "0",       # 12-13 uploads, downloads
        "120",          # 14 daily time limit
        "0",            # 15
        "0",            # 16 minutes granted by a purchase
        "0", "FALSE", "0", "0",
        "FALSE",        # 21 error-correcting link
        "0", "0",
        "1",            # 24 node
        "0",
        "1",            # 26 user number
        "0", "0", "FALSE", "FALSE", "0", "0", "0", "0",
    ]
    assert len(lines) == 34
    return CRLF.join(lines) + CRLF


def write(name, text):
    (HERE / name).write_bytes(text.encode("cp437"))


def main():
    write("door.cfg", door_config())
    write("SFDOORS.DAT", sfdoors())
    write("TALLYPAY.DAT", charge_file())

    screens = {
        "MAIN": (main_screen(), True),
        "EXTEND": (extend_screen(), True),
        "TRANS": (trans_screen(), False),
    }
    for item in ITEMS:
        screens["EXTEND_" + item[0]] = (extend_item_screen(item), False)
        screens["THANKS_" + item[0]] = (thanks_screen(item), False)
    for name, ((art, text), clear) in screens.items():
        write(name + ".ANS", art.ansi(clear))
        write(name + ".ASC", art.ascii(clear))
        write(name + ".RIP", rip(text))


if __name__ == "__main__":
    main()
