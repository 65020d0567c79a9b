"""checkout/manual run as the door runs it."""

import unittest
import urllib.parse

from support import PURCHASE, accepted_start, run_program


class ManualTest(unittest.TestCase):
    def run_manual(self, *arguments, **overrides):
        return run_program("manual", list(arguments), dict(PURCHASE, **overrides))

    def link(self, template, **overrides):
        code, out, err = self.run_manual("start", TALLYPAY_MANUAL_URL=template, **overrides)
        self.assertEqual((code, err), (0, ""))
        reply = accepted_start(self, out)
        self.assertIs(reply["wait"], False)
        self.assertEqual(reply["ref"], overrides.get("TALLYPAY_ORDER_ID",
                                                     PURCHASE["TALLYPAY_ORDER_ID"]))
        return reply["url"]

    def assert_fails(self, result, word):
        code, out, err = result
        self.assertNotEqual(code, 0)
        self.assertEqual(out, "")
        self.assertRegex(err, r"\Amanual: [ -~]+\n\Z")
        self.assertIn(word, err)

    def test_the_template_gets_the_purchase_with_every_value_url_encoded(self):
        cases = [
            ("https://paypal.me/sysop/{amount}{currency}?note={order}", {},
             "https://paypal.me/sysop/15.00USD?note=K7QXM-2PA9F"),
            ("https://ko-fi.com/sysop?amount={cents}&item={item}&user={user}&node={node}", {},
             "https://ko-fi.com/sysop?amount=1500&item=A&user=7&node=1"),
            # A value never adds a parameter, a path, a fragment or a blank to the link.
            ("https://pay.example/?for={description}",
             {"TALLYPAY_DESCRIPTION": "Gold & more/1 #2 ?x=1 50%"},
             "https://pay.example/?for=Gold%20%26%20more%2F1%20%232%20%3Fx%3D1%2050%25"),
            # The door's descriptions are code page 437 bytes, or UTF-8.
            ("https://pay.example/{description}", {"TALLYPAY_DESCRIPTION": "\udc82lite"},
             "https://pay.example/%C3%A9lite"),
            ("https://pay.example/{description}", {"TALLYPAY_DESCRIPTION": "élite"},
             "https://pay.example/%C3%A9lite"),
            ("https://pay.example/{description}", {"TALLYPAY_DESCRIPTION": ""},
             "https://pay.example/"),
            ("http://bank.example/{{order}}/{order}", {},
             "http://bank.example/{order}/K7QXM-2PA9F"),
            ("https://pay.example/static", {}, "https://pay.example/static"),
        ]
        for template, overrides, expected in cases:
            with self.subTest(template=template, overrides=overrides):
                self.assertEqual(self.link(template, **overrides), expected)

    def test_a_description_round_trips_through_the_link(self):
        description = "Ünïcode ☺ & \\ \" ' <x> +1"
        url = self.link("https://pay.example/?d={description}", TALLYPAY_DESCRIPTION=description)
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(url).query),
                         {"d": [description]})

    def test_a_template_or_purchase_it_cannot_make_a_link_of_is_refused(self):
        cases = [
            ("", {}, "TALLYPAY_MANUAL_URL is not set"),
            ("paypal.me/sysop/{amount}", {}, "https://"),
            ("javascript:alert(1)", {}, "https://"),
            ("https://pay.example/ a", {}, "printable"),
            ("https://pay.example/{price}", {}, "{price}"),
            ("https://pay.example/{Order}", {}, "{Order}"),
            ("https://pay.example/{order", {}, "lone {"),
            ("https://pay.example/order}", {}, "lone }"),
            ("https://pay.example/{description}", {"TALLYPAY_DESCRIPTION": "x" * 600}, "512"),
            ("https://pay.example/{amount}", {"TALLYPAY_AMOUNT": ""}, "TALLYPAY_AMOUNT"),
            ("https://pay.example/", {"TALLYPAY_ORDER_ID": ""}, "TALLYPAY_ORDER_ID"),
            ("https://pay.example/", {"TALLYPAY_ORDER_ID": "K7QXM 2PA9F"}, "TALLYPAY_ORDER_ID"),
            ("https://pay.example/", {"TALLYPAY_CHECKOUT_PROTOCOL": "2"}, "protocol 2"),
        ]
        for template, overrides, word in cases:
            with self.subTest(template=template, overrides=overrides):
                self.assert_fails(
                    self.run_manual("start", TALLYPAY_MANUAL_URL=template, **overrides), word)

    def test_state_stays_open_and_cancel_does_nothing(self):
        self.assertEqual(self.run_manual("state", "K7QXM-2PA9F"), (0, "open\n", ""))
        self.assertEqual(self.run_manual("cancel", "K7QXM-2PA9F"), (0, "", ""))
        for arguments in (["state"], ["state", "a b"], ["cancel", ""], ["refund", "X"], []):
            with self.subTest(arguments=arguments):
                self.assert_fails(self.run_manual(*arguments), "")


if __name__ == "__main__":
    unittest.main()
