#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config_info
short_description: Reads the modem unit's device configuration
description:
  - Runs C(OrvelMobile --config-show --json) with the vessel's settings folder.
  - Returns the unit's devices, their config lines as a .cfg file holds them,
    and the summary the Device Manager prints. It changes nothing.
version_added: "0.1.0"
author: OrvelMobile developers
extends_documentation_fragment:
  - orvel.mobile.common
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
'''

EXAMPLES = r'''
- name: Read the device configuration
  orvel.mobile.config_info:
    folder: /srv/orvel
  register: unit_config

- name: Print the summary
  ansible.builtin.debug:
    msg: "{{ unit_config.summary }}"

- name: List the terminal ids of the ISDN devices
  ansible.builtin.debug:
    msg: "{{ unit_config.devices | selectattr('interface', 'equalto', 0) | map(attribute='doid') | list }}"
'''

RETURN = r'''
devices:
  description:
    - One record per device, in the unit's order, with its terminal id
      (C(doid)), interface, service, directory number, name and C(line), the
      device's config line.
  returned: success
  type: list
  elements: dict
lines:
  description: The config lines, as a .cfg file of this unit would hold them.
  returned: success
  type: list
  elements: str
summary:
  description: The configuration summary, as text.
  returned: success
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.orvel.mobile.plugins.module_utils.orvel_mobile import (
    COMMON_ARGUMENT_SPEC,
    run_mode,
)


def main():
    module = AnsibleModule(argument_spec=dict(COMMON_ARGUMENT_SPEC), supports_check_mode=True)
    result = run_mode(module, ['--config-show'])
    module.exit_json(changed=False,
                     devices=result.get('devices', []),
                     lines=result.get('lines', []),
                     summary=result.get('summary', ''))


if __name__ == '__main__':
    main()
