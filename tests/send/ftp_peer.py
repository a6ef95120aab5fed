#!/usr/bin/python3
"""An FTP server (pyftpdlib) on loopback for the delivery tests, for as long as standard input
stays open.

  ftp_peer.py HOME USER PASSWORD [--tls CERT KEY] [--read-limit BYTES_PER_SECOND]
              [--fault stor-silent|stor-hangup|data-hangup]
      USER logs on with PASSWORD into HOME with full rights. --tls offers AUTH TLS with the
      certificate and requires it for log-on and data. --read-limit slows uploads down.
      Faults: stor-silent answers nothing to STOR; stor-hangup closes the connection on STOR;
      data-hangup closes the connection after the first bytes of an upload.

The first line printed is the port.
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    home, user, password = sys.argv[1:4]
    args = sys.argv[4:]
    tls, read_limit, fault = None, 0, None
    i = 0
    while i < len(args):
        if args[i] == "--tls":
            tls = (args[i + 1], args[i + 2]); i += 2
        elif args[i] == "--read-limit":
            read_limit = int(args[i + 1]); i += 1
        elif args[i] == "--fault":
            fault = args[i + 1]; i += 1
        i += 1

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, home, perm="elradfmwMT")
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
    else:
        base = FTPHandler

    class Handler(base):
        def ftp_STOR(self, file, mode="w"):
            if fault == "stor-silent":
                return
            if fault == "stor-hangup":
                self.close()
                return
            return super().ftp_STOR(file, mode)

    dtp = base.dtp_handler
    if tls:
        # A client may secure the data connection before it sends the transfer command; the
        # handshake must go on then instead of the connection being taken for a dead one.
        class EarlyHandshake(dtp):
            def readable(self):
                return self._ssl_accepting or super().readable()
        dtp = EarlyHandshake
    if read_limit:
        class Throttled(ThrottledDTPHandler if not tls else dtp):
            pass
        Throttled.read_limit = read_limit
        dtp = Throttled
    if fault == "data-hangup":
        class HangingUp(dtp):
            def handle_read_event(self):
                super().handle_read_event()
                self.cmd_channel.close()
        dtp = HangingUp

    Handler.authorizer = authorizer
    Handler.dtp_handler = dtp
    Handler.banner = "ready"
    if tls:
        from OpenSSL import SSL
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(tls[0])
        context.use_privatekey_file(tls[1])
        # Clients resume the control connection's session on data connections (as servers
        # that require it expect); resumption needs a session id context.
        context.set_session_id(b"orvane-ftp-peer")
        Handler.ssl_context = context
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    def stop_on_close():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=stop_on_close, daemon=True).start()
    server.serve_forever(timeout=0.1)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
