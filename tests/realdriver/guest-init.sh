#!/bin/sh
# /init of the bench's guest: mounts what the program and the checks need, loads the USB serial
# stack (busybox insmod resolves no dependencies: this order does), runs the checks, powers off.
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /tmp
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /tmp
for module in usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
  insmod /lib/modules/$module.ko || echo "@@FAIL guest: insmod $module"
done
echo "@@BOOTED"
sh /bench/guest-checks.sh
echo "@@END $?"
poweroff -f
