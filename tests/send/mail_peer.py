#!/usr/bin/python3
"""Mail peers for the e-mail tests, on loopback, for as long as standard input stays open.

  mail_peer.py sink FOLDER [--ipv6] [--starttls CERT KEY] [--implicit CERT KEY]
               [--auth USER:PASSWORD] [--no-plain]
      A real mail server (aiosmtpd). Each message it accepts is parsed back with the email
      package into FOLDER/message-N.fields ("name=value" lines: envelope, headers, parts),
      FOLDER/message-N.body (the text part) and FOLDER/message-N.attachment-I (decoded bytes).
  mail_peer.py script SCRIPT TRANSCRIPT
      A scripted server for one connection. SCRIPT lines:
        send TEXT      send TEXT and CR LF         expect   read one line
        data           read up to the "." line     readbytes N   read N bytes of anything
        stall          answer nothing more, keep reading until the client goes
        deaf           answer and read nothing more
        close          hang up
      TRANSCRIPT gets "<connected>", "C: LINE" for each line read, "<data N bytes>" and "<closed>";
      TRANSCRIPT.data the data as it arrived (dots still doubled).
  mail_peer.py parse MESSAGE FOLDER
      Parses a message file (as a local mail agent got it) into FOLDER/message-1.* as above.
  mail_peer.py cert FOLDER
      Makes FOLDER/cert.pem and FOLDER/key.pem: a self-signed certificate for localhost,
      127.0.0.1 and ::1.

The first line printed is the port (servers) or "ready".
"""
import asyncio
import datetime
import ipaddress
import os
import socket
import sys
import threading
import time


def wait_for_stdin_close(on_close):
    def run():
        sys.stdin.read()
        on_close()
    threading.Thread(target=run, daemon=True).start()


def make_cert(folder):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([
                x509.DNSName("localhost"),
                x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                x509.IPAddress(ipaddress.ip_address("::1"))]), critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(os.path.join(folder, "cert.pem"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(os.path.join(folder, "key.pem"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    print("ready", flush=True)


def save_message(folder, number, content, mail_from=None, rcpt_tos=()):
    import email
    from email import policy

    base = os.path.join(folder, "message-%d" % number)
    message = email.message_from_bytes(content, policy=policy.default)
    fields = ["mail_from=" + (mail_from or "")]
    fields += ["rcpt=" + r for r in rcpt_tos]
    for header in ("MIME-Version", "From", "To", "Subject", "X-Mailer"):
        if header in message:
            fields.append("header." + header + "=" + str(message[header]))
    fields.append("content_type=" + message.get_content_type())
    fields.append("defects=%d" % len(message.defects))
    body = message.get_body(preferencelist=("plain",))
    if body is not None:
        with open(base + ".body", "w", newline="") as f:
            f.write(body.get_content())
    for index, part in enumerate(message.iter_attachments()):
        fields.append("attachment%d.filename=%s" % (index, part.get_filename()))
        fields.append("attachment%d.type=%s" % (index, part.get_content_type()))
        fields.append("attachment%d.defects=%d" % (index, len(part.defects)))
        with open(base + ".attachment-%d" % index, "wb") as f:
            f.write(part.get_content())
    with open(base + ".fields.tmp", "w") as f:
        f.write("\n".join(fields) + "\n")
    os.rename(base + ".fields.tmp", base + ".fields")


def run_sink(args):
    import ssl
    from aiosmtpd.smtp import SMTP, AuthResult

    folder = args[0]
    host, starttls, implicit, auth, no_plain = "127.0.0.1", None, None, None, False
    i = 1
    while i < len(args):
        if args[i] == "--ipv6":
            host = "::1"
        elif args[i] == "--starttls":
            starttls = (args[i + 1], args[i + 2]); i += 2
        elif args[i] == "--implicit":
            implicit = (args[i + 1], args[i + 2]); i += 2
        elif args[i] == "--auth":
            auth = args[i + 1].split(":", 1); i += 1
        elif args[i] == "--no-plain":
            no_plain = True
        i += 1

    def context(pair):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(pair[0], pair[1])
        return ctx

    count = [0]

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            save_message(folder, count[0], envelope.original_content, envelope.mail_from,
                         envelope.rcpt_tos)
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, data):
        ok = auth is not None and data.login.decode() == auth[0] and \
            data.password.decode() == auth[1]
        return AuthResult(success=ok, handled=False)

    def factory():
        options = {}
        if starttls:
            options["tls_context"] = context(starttls)
        if auth:
            options["authenticator"] = authenticator
            options["auth_require_tls"] = True
            if no_plain:
                options["auth_exclude_mechanism"] = ["PLAIN"]
        return SMTP(Handler(), hostname="orvane-test", decode_data=False, **options)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, host=host, port=0, ssl=context(implicit) if implicit else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    wait_for_stdin_close(lambda: loop.call_soon_threadsafe(loop.stop))
    loop.run_forever()


def run_script(args):
    with open(args[0]) as f:
        steps = [line.rstrip("\n") for line in f if line.strip()]
    transcript = open(args[1], "a", buffering=1)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    wait_for_stdin_close(lambda: os._exit(0))
    connection, _ = listener.accept()
    transcript.write("<connected>\n")
    reader = connection.makefile("rb")

    def read_line():
        line = reader.readline()
        if not line:
            raise EOFError
        return line.decode("latin-1").rstrip("\r\n")

    try:
        for step in steps:
            verb, _, text = step.partition(" ")
            if verb == "send":
                connection.sendall(text.encode("latin-1") + b"\r\n")
            elif verb == "expect":
                transcript.write("C: " + read_line() + "\n")
            elif verb == "data":
                lines = []
                while True:
                    line = read_line()
                    if line == ".":
                        break
                    lines.append(line)
                data = "".join(line + "\r\n" for line in lines)
                with open(args[1] + ".data", "w", newline="", encoding="latin-1") as f:
                    f.write(data)
                transcript.write("<data %d bytes>\n" % len(data))
            elif verb == "readbytes":
                reader.read(int(text))
            elif verb == "stall":
                while reader.readline():
                    pass
                raise EOFError
            elif verb == "deaf":
                time.sleep(3600)
            elif verb == "close":
                connection.shutdown(socket.SHUT_RDWR)
                connection.close()
                break
    except (EOFError, OSError):
        pass
    transcript.write("<closed>\n")
    time.sleep(3600)  # ended by the test closing standard input


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "cert":
        make_cert(args[0])
    elif mode == "parse":
        with open(args[0], "rb") as f:
            save_message(args[1], 1, f.read())
        print("ready", flush=True)
    elif mode == "sink":
        run_sink(args)
    elif mode == "script":
        run_script(args)


if __name__ == "__main__":
    main()
