"""An empty 360 KiB FAT12 floppy image, for DOSBox's imgmount: unlike a
mounted host directory, a disk image really fills up, so writes can come
up short the way they do on a full DOS disk.

DOSBox's FAT driver has a flaw on a full disk: a new file that gets no
cluster at all still takes its first writes without an error (the data has
nowhere to go). Growing a file that already has clusters fails as it should,
so the tests fill up files that exist."""

import struct

SECTOR = 512
SECTORS = 720          # 40 tracks, 2 heads, 9 sectors
ROOT_ENTRIES = 112
SECTORS_PER_FAT = 2
MEDIA = 0xFD


def empty_floppy() -> bytes:
    boot = bytearray(SECTOR)
    boot[0:3] = b"\xEB\x3C\x90"
    boot[3:11] = b"KRTESTS "
    struct.pack_into("<HBHBHHBHHHII", boot, 11,
                     SECTOR,          # bytes per sector
                     2,               # sectors per cluster
                     1,               # reserved sectors (this one)
                     2,               # FATs
                     ROOT_ENTRIES,
                     SECTORS,
                     MEDIA,
                     SECTORS_PER_FAT,
                     9,               # sectors per track
                     2,               # heads
                     0, 0)            # hidden sectors, 32-bit sector count
    struct.pack_into("<BBBI11s8s", boot, 36, 0, 0, 0x29, 0x4B525453, b"NO NAME    ", b"FAT12   ")
    boot[510:512] = b"\x55\xAA"
    fat = bytearray(SECTORS_PER_FAT * SECTOR)
    fat[0:3] = bytes([MEDIA, 0xFF, 0xFF])
    image = bytearray(SECTORS * SECTOR)
    image[0:SECTOR] = boot
    for copy in range(2):
        start = SECTOR * (1 + copy * SECTORS_PER_FAT)
        image[start:start + len(fat)] = fat
    return bytes(image)
