#pragma once

// Plain-socket Gnutella 0.4 pieces shared by the routing benchmark's peers and its relay.

#include <cstddef>
#include <cstdint>
#include <string>

namespace wire {

constexpr std::size_t HeaderLength = 23;
constexpr std::size_t MaximumPayload = 65536;
constexpr std::uint8_t Ping = 0x00;
constexpr std::uint8_t Pong = 0x01;
constexpr std::uint8_t Query = 0x80;

extern const std::string Connect;
extern const std::string Ok;

double nowSeconds();

// A TCP connection from the local to the remote dotted address; -1 on failure.
int connectFrom(const std::string &local, const std::string &remote, std::uint16_t port);
// A listening socket on the address; the port the system chose is stored.
int listenOn(const std::string &address, std::uint16_t *port);
void setNonBlocking(int fd);
bool writeAll(int fd, const std::string &bytes);

// A message with a 16-byte identifier made from the serial number.
std::string message(std::uint8_t function, std::uint8_t ttl, const std::string &payload,
                    std::uint64_t serial);
std::string ping(std::uint64_t serial, std::uint8_t ttl);
std::string pong(const std::string &pingIdentifier);
std::string query(std::uint64_t serial);

// Cuts whole messages off a byte stream.
class Framer
{
public:
    // Calls take(data, size) for each whole message; false on a length no message may have.
    template <class Take> bool feed(const char *data, std::size_t size, Take &&take)
    {
        m_buffer.append(data, size);
        std::size_t offset = 0;
        bool good = true;
        while (m_buffer.size() - offset >= HeaderLength) {
            const auto *header = reinterpret_cast<const unsigned char *>(m_buffer.data() + offset);
            const std::uint32_t payload =
                std::uint32_t(header[19]) | std::uint32_t(header[20]) << 8 |
                std::uint32_t(header[21]) << 16 | std::uint32_t(header[22]) << 24;
            if (payload > MaximumPayload) {
                good = false;
                break;
            }
            if (m_buffer.size() - offset < HeaderLength + payload)
                break;
            take(m_buffer.data() + offset, HeaderLength + payload);
            offset += HeaderLength + payload;
        }
        m_buffer.erase(0, offset);
        return good;
    }

private:
    std::string m_buffer;
};

// Sends the 0.4 connect line and waits for the answer; bytes that came after it are given
// back in rest. False on a refusal, a close or a time-out.
bool handshake(int fd, int timeoutMs, std::string *rest);
// Reads until a message of the function arrives; false on a close or a time-out.
bool waitForMessage(int fd, Framer &framer, std::uint8_t function, const std::string &already,
                    int timeoutMs);

} // namespace wire
