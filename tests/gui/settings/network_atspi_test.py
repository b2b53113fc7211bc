"""Guards the network pages, the network windows and the connection check in the client with
real processes on loopback: a port typed on the Advanced tab and applied reopens the socket at
once (the old port is free, the new one bound) and a vorlan-node's invitation to the new port is
answered there; an invalid port refuses the whole apply (nothing is written) and shows the port
in use again; a port held by another socket raises "Could not bind the socket to port ..."; a
typed upload of 30 is stored as 50 after the warning; a proxy host switches the proxy on and an
emptied host switches it off again; a STUN server added to the list reaches ICE
and the status bar shows the public address a loopback stund reports; the connection check
against a STUN server that does not answer shows the Internet row of a restricted connection;
"Determine connection type" shows the open-Internet result of stund's two-address test; the
connection check asks the update service of the system settings (a local HTTPS service) and passes
while it answers, and names the restricted connection once it is down; the same for the account
service (its stand-in answering the empty suggestion with an error code still counts as
reachable). Screenshots are kept."""

import os
import random
import socket
import subprocess
import unittest

import atspi
import nodes
import options_case
import sip_peers
import update_service
from client_case import ARTEFACTS, menu_item
from text_tables import table_text

STUND = "/usr/sbin/stund"


def shown(key):
    return atspi.shown_as(table_text("en", key))


def bound_udp_ports():
    """The local ports of every UDP socket of this network namespace."""
    ports = set()
    with open("/proc/net/udp", encoding="ascii") as table:
        next(table)
        for line in table:
            local = line.split()[1]
            ports.add(int(local.split(":")[1], 16))
    return ports


def status_fields(client):
    for window in atspi.windows_in_dump(client.dump()):
        if "fields" in window:
            return window["fields"]
    return []


class NetworkSettingsTest(options_case.OptionsCase):
    FOLDER_PREFIX = "vorlan-network-"

    def setUp(self):
        super().setUp()
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            process.kill()
            process.wait()
        super().tearDown()

    def start(self, *options, update_checks=False):
        switches = [] if update_checks else ["--no-update-check"]
        return super().start(*(switches + list(options)))

    def write_stun_list(self, servers):
        """Starts and quits a client once, then puts the STUN list into its profile."""
        with self.start() as client:
            self.assertEqual(self.quit(client), 0, client.stderr())
        with open(self.profile, encoding="utf-8") as text:
            lines = [line for line in text.read().split("\n")
                     if not line.startswith("stun_server")]
        section = lines.index("[ice/network]") if "[ice/network]" in lines else None
        entries = ["stun_server_count=%d" % len(servers)] + [
            "stun_server%d=%s" % (index, server) for index, server in enumerate(servers)]
        if section is None:
            lines += ["[ice/network]"] + entries
        else:
            lines[section + 1:section + 1] = entries
        with open(self.profile, "w", encoding="utf-8") as text:
            text.write("\n".join(lines) + "\n")

    def start_stund(self):
        """stund on the STUN ports of two loopback addresses of its own; the first address."""
        if not os.access(STUND, os.X_OK):
            self.skipTest("stund is not installed")
        first = random.randint(3, 249)
        primary, secondary = "127.0.0.%d" % first, "127.0.0.%d" % (first + 1)
        for address in (primary, secondary):
            for port in (3478, 3479):
                probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                try:
                    probe.bind((address, port))
                except OSError:
                    self.skipTest("%s:%d is taken" % (address, port))
                finally:
                    probe.close()
        process = subprocess.Popen([STUND, "-h", primary, "-a", secondary, "-p", "3478", "-o", "3479"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        atspi.wait_until(lambda: 3478 in bound_udp_ports() or None, what="stund listening")
        return primary

    def open_network(self, client, tab=None):
        window = self.open_options(client)
        atspi.click(atspi.find(window, None, atspi.shown_as(table_text("en", " Network "))))
        if tab:
            atspi.click(atspi.find(window, "page tab", table_text("en", tab)))
        return window

    def type_into(self, field, text):
        atspi.click(field)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=30)
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, timeout=60)
        atspi.wait_until(lambda: atspi.text_of(field) == text or None, what="%r typed" % text)

    def apply(self, window):
        # A click, not the accessible action: a message the apply raises runs a modal loop.
        atspi.click(atspi.find(window, "push button", table_text("en", "Apply")))

    def test_a_changed_port_reopens_the_socket_and_a_node_reaches_it(self):
        new_port = nodes.reserve_udp_port()
        with nodes.Node() as node, self.start() as client:
            atspi.wait_until(lambda: self.port in bound_udp_ports() or None, what="the client's socket")
            window = self.open_network(client, "Advanced")
            field = atspi.find(window, "text", table_text("en", "Use Port: ").rstrip(": "))
            self.type_into(field, str(new_port))
            atspi.click(atspi.find(window, None, table_text("en", "General")))
            atspi.click(atspi.find(window, "radio button", table_text("en", "Reject automatically")))
            self.apply(window)
            atspi.wait_until(lambda: new_port in bound_udp_ports() and self.port not in bound_udp_ports() or None,
                             what="the socket moved to the new port")
            atspi.screenshot(os.path.join(ARTEFACTS, "network_port_applied.png"))
            node.send("invite 127.0.0.1:%d" % new_port)
            refused = node.wait_for("GcpJoinRefuseEvent")
            self.assertEqual(refused["code"], 1, refused)
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_an_invalid_port_refuses_the_apply(self):
        with self.start() as client:
            atspi.wait_until(lambda: self.port in bound_udp_ports() or None, what="the client's socket")
            window = self.open_network(client, "Advanced")
            field = atspi.find(window, "text", table_text("en", "Use Port: ").rstrip(": "))
            self.type_into(field, "0")
            atspi.click(atspi.find(window, None, table_text("en", "General")))
            atspi.click(atspi.find(window, "radio button", table_text("en", "Reject automatically")))
            with open(self.profile, "rb") as stored:
                before = stored.read()
            self.apply(window)
            text = table_text("en", "You have edited an invalid port.\nUse original port now.")
            refusal = atspi.wait_until(lambda: client.window_with_label(text[:20]), what="the invalid port's message")
            atspi.screenshot(os.path.join(ARTEFACTS, "network_invalid_port.png"))
            atspi.press(atspi.find(refusal, "push button", table_text("en", "OK")))
            self.assertEqual(atspi.text_of(field), str(self.port), "the port in use shown again")
            self.assertTrue(atspi.is_enabled(atspi.find(window, "push button", table_text("en", "Apply"))))
            with open(self.profile, "rb") as stored:
                self.assertEqual(stored.read(), before, "nothing written, the General page's choice neither")
            self.assertIn(self.port, bound_udp_ports())
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_port_held_by_another_socket_is_reported(self):
        held = nodes.reserve_udp_port()
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        holder.bind(("0.0.0.0", held))
        try:
            with self.start() as client:
                window = self.open_network(client, "Advanced")
                field = atspi.find(window, "text", table_text("en", "Use Port: ").rstrip(": "))
                self.type_into(field, str(held))
                self.apply(window)
                text = table_text("en", "Could not bind the socket to port: %d.\nAnother program already uses this "
                                        "port.\nPlease configure a new port in network\nsettings in configuration "
                                        "dialog.").replace("%d", str(held))
                try:
                    error = atspi.wait_until(lambda: client.window_with_label(text[:40]), what="the bind error")
                except atspi.GuiTimeout:
                    atspi.screenshot("/tmp/x/held.png")
                    print("DEBUG", [(atspi.role(w), atspi.name(w)) for w in client.find_all(atspi.WINDOW)], client.stderr()[-3000:])
                    raise
                atspi.screenshot(os.path.join(ARTEFACTS, "network_port_held.png"))
                atspi.press(atspi.find(error, "push button", table_text("en", "OK")))
                self.assertEqual(self.quit(client), 0, client.stderr())
        finally:
            holder.close()

    def test_the_proxy_is_used_exactly_while_a_host_is_given(self):
        def name(key):
            return table_text("en", key).strip().rstrip(":").strip()
        with self.start() as client:
            window = self.open_network(client, "Proxy")
            host = atspi.find(window, "text", name("HTTP-Proxy: "))
            port = atspi.find(window, "text", name("HTTP-Proxy: ") + " " + name("Port: "))
            self.type_into(host, "127.0.0.1")
            self.type_into(port, "8888")
            self.apply(window)
            atspi.wait_until(lambda: self.stored("use_proxy") == "1" or None, what="the proxy switched on")
            self.assertEqual(self.stored("http_proxy_address"), "127.0.0.1")
            self.assertEqual(self.stored("http_proxy_port"), "8888")
            apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
            atspi.wait_until(lambda: not atspi.is_enabled(apply_button) or None, what="Apply disabled after applying")
            atspi.screenshot(os.path.join(ARTEFACTS, "network_proxy.png"))
            self.type_into(host, "")
            self.apply(window)
            atspi.wait_until(lambda: self.stored("use_proxy") == "0" or None,
                             what="the proxy switched off with its host gone")
            self.assertEqual(self.stored("http_proxy_address"), "")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_typed_upload_of_30_is_stored_as_50_after_the_warning(self):
        with self.start() as client:
            window = self.open_network(client)
            upload = atspi.find(window, "text", table_text("en", "Upload: ").rstrip(": "))
            self.type_into(upload, "30")
            self.apply(window)
            warning = atspi.wait_until(lambda: client.window_with_label(table_text(
                "en", "The currently set upload bandwidth is too low.\nMinimum bandwidth is set.").split("\n")[0]),
                what="the upload warning")
            self.assertIsNone(client.window_with_label(table_text(
                "en", "The currently set download bandwidth is too low.\nMinimum bandwidth is set.").split("\n")[0]))
            atspi.screenshot(os.path.join(ARTEFACTS, "network_upload_too_low.png"))
            atspi.press(atspi.find(warning, "push button", table_text("en", "OK")))
            atspi.wait_until(lambda: self.stored("user_upload") == "50" or None, what="50 stored")
            self.assertEqual(atspi.text_of(upload), "50")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_an_added_stun_server_gives_the_public_address(self):
        server = self.start_stund()
        self.write_stun_list([])
        with self.start() as client:
            window = self.open_network(client, "Advanced")
            self.type_into(atspi.find(window, "text", table_text("en", "Add")), server)
            atspi.click(atspi.find(window, "push button", table_text("en", "Add")))
            atspi.wait_until(lambda: atspi.find_all(window, None, server) or None, what="the server listed")
            self.assertFalse(any("127.0.0.1:" in field for field in status_fields(client)))
            self.apply(window)
            atspi.wait_until(lambda: self.stored("stun_server0") == server or None, what="the list stored")
            public = "127.0.0.1:%d" % self.port
            atspi.wait_until(lambda: any(public in field for field in status_fields(client)) or None,
                             what="the public address in the status bar")
            atspi.screenshot(os.path.join(ARTEFACTS, "network_public_address.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_the_check_against_a_silent_stun_server_names_the_restricted_connection(self):
        # Nothing listens on the STUN port of this loopback address.
        silent = "127.0.0.%d" % random.randint(3, 250)
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.bind((silent, 3478))
        except OSError:
            self.skipTest("%s:3478 is taken" % silent)
        finally:
            probe.close()
        self.write_stun_list([silent])
        with self.start() as client:
            atspi.press(menu_item(client, table_text("en", "Connection Check")))
            row = table_text("en", "NetworkCheckErrorStun").split("\n")[0]
            result = atspi.wait_until(lambda: client.window_with_label(row), what="the result row", timeout_s=180)
            atspi.screenshot(os.path.join(ARTEFACTS, "network_check_stun.png"))
            atspi.click(atspi.find(result, "push button", table_text("en", "Continue wizard")))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def check_windows(self, client):
        """The connection check's windows shown now (its waiting window and its result window)."""
        title = table_text("en", "Connection Check")
        return [window for window in atspi.windows_in_dump(client.dump())
                if window.get("title") == title and window.get("shown")]

    def test_the_check_asks_the_update_service_and_names_it_once_it_is_down(self):
        self.write_stun_list([self.start_stund()])
        with update_service.UpdateService() as service:
            # This build itself: nothing newer is offered.
            service.put("/svc/updatechecker.php", b"line=20\nos=linux\nbuild=2787\nname=VORLAN\n")
            system_ini = os.path.join(self.folder.name, "system.ini")
            with open(system_ini, "w", encoding="utf-8") as text:
                text.write("update-service=%s\nupdate-ca-file=%s\n" % (service.url("/svc"), service.ca_file))
            self.env["VORLAN_SYSTEM_INI"] = system_ini

            def checks():
                return service.log().count("updatechecker")
            with self.start(update_checks=True) as client:
                atspi.wait_until(lambda: checks() >= 1 or None, what="the start-up check")
                asked = checks()
                atspi.press(menu_item(client, table_text("en", "Connection Check")))
                atspi.wait_until(lambda: self.check_windows(client) or None, what="the waiting window")
                # The result window follows the waiting window at once when there is one to show.
                atspi.wait_until(lambda: not self.check_windows(client) or None, what="the check passed",
                                 timeout_s=180)
                self.assertGreater(checks(), asked, "the check asked the update service")
                service.stop()
                atspi.press(menu_item(client, table_text("en", "Connection Check")))
                row = table_text("en", "NetworkCheckErrorUpdate").split("\n")[0]
                result = atspi.wait_until(lambda: client.window_with_label(row), what="the restricted row",
                                          timeout_s=180)
                atspi.screenshot(os.path.join(ARTEFACTS, "network_check_update_down.png"))
                atspi.click(atspi.find(result, "push button", table_text("en", "Continue wizard")))
                self.assertEqual(self.quit(client), 0, client.stderr())

    def test_the_check_asks_the_account_service_and_names_it_once_it_is_down(self):
        self.write_stun_list([self.start_stund()])
        folder = os.path.join(self.folder.name, "account")
        os.makedirs(folder)
        # An error code: the service answers, which is all the check asks of it.
        with sip_peers.AccountService(folder, {"suggest_username": [{"returncode": 441}]}) as service:
            self.env["VORLAN_SYSTEM_INI"] = service.system_ini
            with self.start() as client:
                atspi.press(menu_item(client, table_text("en", "Connection Check")))
                atspi.wait_until(lambda: self.check_windows(client) or None, what="the waiting window")
                atspi.wait_until(lambda: not self.check_windows(client) or None, what="the check passed",
                                 timeout_s=180)
                asked = [request for request in service.requests() if request["path"].endswith("suggest_username")]
                self.assertEqual(len(asked), 1, service.requests())
                self.assertEqual({name: value for name, value in asked[0]["fields"].items()
                                  if name in ("first_name", "last_name", "nick_name", "language")},
                                 {"first_name": "", "last_name": "", "nick_name": "", "language": ""})
                service.__exit__(None, None, None)
                atspi.press(menu_item(client, table_text("en", "Connection Check")))
                row = table_text("en", "NetworkCheckErrorUpdate").split("\n")[0]
                result = atspi.wait_until(lambda: client.window_with_label(row), what="the restricted row",
                                          timeout_s=180)
                atspi.screenshot(os.path.join(ARTEFACTS, "network_check_account_down.png"))
                atspi.click(atspi.find(result, "push button", table_text("en", "Continue wizard")))
                self.assertEqual(self.quit(client), 0, client.stderr())

    def test_determine_connection_type_shows_the_nat_result(self):
        self.write_stun_list([self.start_stund()])
        with self.start() as client:
            atspi.press(menu_item(client, table_text("en", "Show connection &type").replace("&", "")))
            window = client.find(atspi.WINDOW, shown("Connection type information"))
            button = atspi.find(window, "push button", table_text("en", "Determine connection type"))
            atspi.click(button)
            text = atspi.find(window, "text")
            found = atspi.wait_until(lambda: atspi.text_of(text) or None, what="a NAT result", timeout_s=120)
            atspi.screenshot(os.path.join(ARTEFACTS, "network_connection_type.png"))
            self.assertTrue(atspi.is_enabled(button))
            self.assertEqual(found, table_text("en", "NAT_Open"))
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
